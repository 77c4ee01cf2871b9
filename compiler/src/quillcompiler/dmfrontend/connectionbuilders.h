// Builds connections, loop feedbacks and default values onto the data of a compound's graph.
#pragma once

#include <string>

#include "quill/datamodel/items.h"
#include "quill/datamodel/simplevalue.h"
#include "quillcompiler/core/graph/handles.h"
#include "quillcompiler/core/graph/port.h"
#include "quillcompiler/core/values/typepath.h"
#include "quillcompiler/dmfrontend/memorymodelfrontend.h"

namespace quill::compiler::dmfrontend {

// An ordinary connection: one copy from the source port's datum to the target port's datum at
// the sub-paths the ports name. Reports and answers false when an end has no datum or the copy
// cannot be made.
bool BuildConnection(FunctionBuildState& io_rState, const datamodel::ConnectionAccessor& in_rConnection,
                     const core::HGraph& in_graph);

// A loop-feedback connection: a loop register (member data) that feeds the target and is fed,
// once every connection exists, by a loopback copy from the source.
bool BuildLoopFeedback(FunctionBuildState& io_rState, const datamodel::ConnectionAccessor& in_rConnection,
                       const core::HGraph& in_graph);

// The data model's default of a port, copied onto the datum at the sub-path; the copy's connector
// goes before *in_pPosition on the datum when given, else where a writer at the sub-path goes.
bool ConnectPortDefaultValue(FunctionBuildState& io_rState, const datamodel::PortAccessor& in_rPort,
                             const std::string& in_rPathText, const core::Type& in_rType, const core::HData& in_data,
                             const core::TypePath& in_rPath, const core::HGraph& in_graph,
                             const core::Port::iterator* in_pPosition = nullptr);

// A constant of the value (named after the datum, "__valueoverride__" and the sub-path text)
// copied onto the datum at the sub-path. Reports and answers false when the value cannot be
// resolved or copied.
bool ConnectDefaultValue(FunctionBuildState& io_rState, const core::Type& in_rType, datamodel::CSimpleValue in_value,
                         const std::string& in_rPathText, const core::HData& in_data, const core::TypePath& in_rPath,
                         const core::HGraph& in_graph, const core::Port::iterator* in_pPosition = nullptr);

} // namespace quill::compiler::dmfrontend
