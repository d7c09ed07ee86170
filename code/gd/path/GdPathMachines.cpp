/*
 * Instantiates the search machine template for three rectangle goals and four fine-grid goals,
 * providing the code that the extern declarations in the header leave to be found at link time.
 */
#include "GdPathMachines.h"

template class CPathMachine<CGdPathGoalRect, CPathRectWorldMap, CPathRectStorage>;
template class CPathMachine<CGdPathGoalRectRange, CPathRectWorldMap, CPathRectStorage>;
template class CPathMachine<CGdPathGoalRectAi, CPathRectWorldMap, CPathRectStorage>;
template class CPathMachine<CGdPathGoalWalkToLLP, CGdPathLLPMap, CPathCellStorage>;
template class CPathMachine<CGdPathGoalRangeLLP, CGdPathLLPMap, CPathCellStorage>;
template class CPathMachine<CGdPathGoalAviaticGotoLLP, CGdPathAviaticLLPMap, CPathCellStorage>;
template class CPathMachine<CGdPathGoalAviaticRangeLLP, CGdPathAviaticLLPMap, CPathCellStorage>;
