/*
 * Names the goals, maps and storages and combines them into one alias per machine, so headers can
 * mention machines without including the template. Rectangle searches share a storage keyed by
 * CPathRect pointers, fine searches one keyed by grid cells. Code that creates or destroys a
 * machine, also through std::unique_ptr, needs the full definition.
 */
#pragma once

// Names of the search machines of the game (one per goal) without their definitions; GdPathMachines.h
// defines them.
struct CGdGridVector2;
class CPathRect;
class CPathRectWorldMap;
class CGdPathLLPMap;
class CGdPathAviaticLLPMap;
struct CPathRectNodeHash;
struct CGdPathCellNodeHash;
class CGdPathGoalRect;
class CGdPathGoalRectRange;
class CGdPathGoalRectAi;
class CGdPathGoalWalkToLLP;
class CGdPathGoalRangeLLP;
class CGdPathGoalAviaticGotoLLP;
class CGdPathGoalAviaticRangeLLP;
// The parameter order must agree with the template's definition. The aliases below only name
// specialisations, which does not instantiate them.
template <class Goal, class Map, class Storage>
class CPathMachine;
template <class Node, class Hash>
class CPathStorageDefault;

using CPathRectStorage = CPathStorageDefault<CPathRect*, CPathRectNodeHash>;
using CPathCellStorage = CPathStorageDefault<CGdGridVector2, CGdPathCellNodeHash>;

using CGdPathMachineRect = CPathMachine<CGdPathGoalRect, CPathRectWorldMap, CPathRectStorage>;
using CGdPathMachineRectRange = CPathMachine<CGdPathGoalRectRange, CPathRectWorldMap, CPathRectStorage>;
using CGdPathMachineRectAi = CPathMachine<CGdPathGoalRectAi, CPathRectWorldMap, CPathRectStorage>;
using CGdPathMachineWalkToLLP = CPathMachine<CGdPathGoalWalkToLLP, CGdPathLLPMap, CPathCellStorage>;
using CGdPathMachineRangeLLP = CPathMachine<CGdPathGoalRangeLLP, CGdPathLLPMap, CPathCellStorage>;
using CGdPathMachineAviaticGotoLLP = CPathMachine<CGdPathGoalAviaticGotoLLP, CGdPathAviaticLLPMap, CPathCellStorage>;
using CGdPathMachineAviaticRangeLLP =
    CPathMachine<CGdPathGoalAviaticRangeLLP, CGdPathAviaticLLPMap, CPathCellStorage>;
