#pragma once

// Every operator kind of the core graph.

#include "quillcompiler/core/bindoperator.h"
#include "quillcompiler/core/callsolveroperator.h"
#include "quillcompiler/core/conditionaloperators.h"
#include "quillcompiler/core/copyoperator.h"
#include "quillcompiler/core/evalfunctoroperator.h"
#include "quillcompiler/core/getdataoperator.h"
#include "quillcompiler/core/getresourceoperator.h"
#include "quillcompiler/core/referenceoperators.h"
#include "quillcompiler/core/reinterpretfunctoroperator.h"
#include "quillcompiler/core/serializeexecuteoperator.h"
#include "quillcompiler/core/setdataoperator.h"
#include "quillcompiler/core/sharelocalparameteroperator.h"
#include "quillcompiler/core/simdscopeconverter.h"
