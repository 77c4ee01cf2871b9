// Node building and the port helpers the front end's builders share.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "quill/datamodel/items.h"
#include "quill/datamodel/typedescriptor.h"
#include "quillcompiler/core/graph/handles.h"
#include "quillcompiler/dmfrontend/memorymodelfrontend.h"

namespace quill::compiler::dmfrontend {

// Builds one node of a compound: a datum per port (entered under the element index), the
// operator or copy of its kind, then the defaults of its inputs. Reports a malformed node and
// throws InvalidGraphDefinition; false when a copy node's copy could not be made.
bool BuildNode(FunctionBuildState& io_rState, const datamodel::NodeAccessor& in_rNode, std::uint64_t in_uIndex,
               const core::HGraph& in_graph);

// The datum entry of a port (after resolving a polymorphic port), or of its nearest parent port
// that has one; false, and a null entry, when there is none.
bool FindPortDatum(FunctionBuildState& io_rState, const datamodel::PortAccessor& in_rPort, std::uint64_t in_uIndex,
                   PortDatum*& out_rpEntry);
// The same for a port that ResolvePolymorphicPort has already resolved.
bool FindResolvedPortDatum(FunctionBuildState& io_rState, datamodel::PortAccessor in_port, std::uint64_t in_uIndex,
                           PortDatum*& out_rpEntry);

// A port of a node whose solver is polymorphic becomes the matching port of the specialisation;
// any other port is left as it is. Throws InvalidGraphDefinition when there is no matching port.
void ResolvePolymorphicPort(datamodel::PortAccessor& io_rPort);

// The functor type returning in_rResult with the named parameters (found or made by the library);
// an invalid accessor when the library cannot make it.
datamodel::FunctionPointerAccessor MakeLocalFunctorType(
    FunctionBuildState& io_rState, const datamodel::LowLevelTypeDescriptorAccessor& in_rResult,
    const std::vector<std::pair<std::string, datamodel::ItemID>>& in_rParameters);

// Reports the message at level 0 and throws InvalidGraphDefinition.
[[noreturn]] void FailBuild(const FunctionBuildState& in_rState, const std::string& in_rMessage);

// The core name of a front-end identity: one element with the empty internal tag.
core::DataID CoreName(const dmfrontend::DataID& in_rIdentity);

// The sub-path of a port inside the datum of its entry: the port's path text with the entry's
// own sub-path text taken off its front, parsed in the datum's type.
std::string GetPortPathText(datamodel::PortAccessor in_port);
core::TypePath GetPortSubPath(const datamodel::PortAccessor& in_rPort, const PortDatum& in_rEntry);

} // namespace quill::compiler::dmfrontend
