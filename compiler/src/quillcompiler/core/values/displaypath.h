// Readable display paths of data-model items, for front-end messages and DataID names.
#pragma once

#include <string>

#include "quill/datamodel/accessor.h"
#include "quill/datamodel/items.h"

namespace quill::compiler::dmfrontend {

// Readable texts of data-model items, used in every front-end message and in the readable names
// of DataIDs. A node reads "Compounds{Main}.Nodes{ Add (id=12) }", followed, for a node inside a
// nested compound, by the separator and the path of the node that instantiates that compound.
// Broken invariants of the data model (a slot node without its "Slot" input, an item of a kind
// that has no path) raise std::runtime_error with the failed condition as text.

// Any accessor: a node, a function, a compound or a plain item; the empty text for anything else.
std::string& GetItemDisplayPath(std::string& out_rPath, const datamodel::BaseAccessor& in_rAccessor,
                                const char* in_pSeparator);
// The path of an item's datum that stands for one of its ports (a node's port, or a function's
// interface port, named by its internal name): the item's path with ".Ports{ name }" after its
// innermost segment. The item's path alone when no port of the item has that name.
std::string& GetDataDisplayPath(std::string& out_rPath, const datamodel::BaseAccessor& in_rAccessor,
                                const std::string& in_rPortName, const char* in_pSeparator);
// The node segment, then the segments of the nodes that instantiate its compound, outwards.
std::string& GetNodeDisplayPath(std::string& out_rPath, const datamodel::NodeAccessor& in_rNode,
                                const char* in_pSeparator);
// "Solvers{name}" or "Compounds{name}" by the item's kind.
std::string& GetFunctionItemPath(std::string& out_rPath, const datamodel::BaseAccessor& in_rItem,
                                 const char* in_pSeparator);
// The function segment of a function, through its compound when it has one.
std::string& GetFunctionDisplayPath(std::string& out_rPath, const datamodel::FunctionAccessor& in_rFunction,
                                    const char* in_pSeparator);
// The function segment of an item that holds nodes.
std::string& GetCompoundDisplayPath(std::string& out_rPath, const datamodel::BaseAccessor& in_rItem,
                                    const char* in_pSeparator);
// The kind text of a slot or string node; empty for a node of any other function.
std::string& GetNodeKindText(const datamodel::NodeAccessor& in_rNode, std::string& out_rText);

} // namespace quill::compiler::dmfrontend
