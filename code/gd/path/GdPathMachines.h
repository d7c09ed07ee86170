/*
 * Brings in the machine template and declares its seven instantiations extern, so including
 * sources need not generate them again. Each line must match an explicit instantiation in one
 * source, or uses of its members may fail to link.
 */
#pragma once

#include "PathMachine.h"

#include "GdPathMachinesFwd.h"

extern template class CPathMachine<CGdPathGoalRect, CPathRectWorldMap, CPathRectStorage>;
extern template class CPathMachine<CGdPathGoalRectRange, CPathRectWorldMap, CPathRectStorage>;
extern template class CPathMachine<CGdPathGoalRectAi, CPathRectWorldMap, CPathRectStorage>;
extern template class CPathMachine<CGdPathGoalWalkToLLP, CGdPathLLPMap, CPathCellStorage>;
extern template class CPathMachine<CGdPathGoalRangeLLP, CGdPathLLPMap, CPathCellStorage>;
extern template class CPathMachine<CGdPathGoalAviaticGotoLLP, CGdPathAviaticLLPMap, CPathCellStorage>;
extern template class CPathMachine<CGdPathGoalAviaticRangeLLP, CGdPathAviaticLLPMap, CPathCellStorage>;
