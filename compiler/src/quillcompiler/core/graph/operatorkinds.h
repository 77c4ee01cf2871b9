// Every operator kind of the core graph, in one include.
#pragma once

// Every operator kind of the core graph.

#include "quillcompiler/core/graph/bindoperator.h"
#include "quillcompiler/core/graph/callsolveroperator.h"
#include "quillcompiler/core/graph/conditionaloperators.h"
#include "quillcompiler/core/graph/copyoperator.h"
#include "quillcompiler/core/graph/evalfunctoroperator.h"
#include "quillcompiler/core/graph/getdataoperator.h"
#include "quillcompiler/core/graph/getresourceoperator.h"
#include "quillcompiler/core/graph/referenceoperators.h"
#include "quillcompiler/core/graph/reinterpretfunctoroperator.h"
#include "quillcompiler/core/graph/serializeexecuteoperator.h"
#include "quillcompiler/core/graph/setdataoperator.h"
#include "quillcompiler/core/graph/sharelocalparameteroperator.h"
#include "quillcompiler/core/graph/simdscopeconverter.h"
