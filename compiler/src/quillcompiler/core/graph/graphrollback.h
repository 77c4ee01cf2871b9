// GraphRollback: remembers a graph's data and watched connector lists to undo a failed rewrite.
#pragma once

#include <set>
#include <utility>
#include <vector>

#include "quillcompiler/core/graph/port.h"
#include "quillcompiler/core/values/typepath.h"

namespace quill::compiler::core {

class Connector;
class Data;
class Graph;

// Undoes a graph rewrite that failed part-way. Remembers the data the graph contains and the
// connector lists of the watched data (those whose accesses the rewrite may rearrange). Restore
// puts every remembered connector back in its place, moves the remembered data back into the
// graph from the graphs the rewrite made, and deletes every datum and connection the rewrite
// added, giving back the reference counts that added references and instances took. The rewrite
// must not delete remembered objects nor change lists other than the watched ones. Names made in
// the meantime have used up instance numbers of the graph; they are not given back.
class GraphRollback {
public:
    GraphRollback(Graph& io_rGraph, const std::vector<Data*>& in_rWatched);
    GraphRollback(const GraphRollback&) = delete;
    GraphRollback& operator=(const GraphRollback&) = delete;

    void Restore();

private:
    struct ListState {
        Data* mData;
        std::vector<std::pair<Connector*, TypePath>> mConnectors;
    };

    bool IsRemembered(const Data* in_pData) const { return mRememberedData.count(in_pData) != 0; }
    void RestoreLists();
    // Takes the remembered data out of the new graph (and of new graphs inside it).
    void CollectRemembered(Graph& io_rNewGraph, std::vector<Data*>& out_rData) const;
    void DeleteAllAdded(const std::vector<Data*>& in_rData) const;
    void DeleteAdded(Data* in_pData) const;

    Graph& mGraph;
    std::vector<ListState> mLists;
    // Membership tests only; nothing is walked in this order.
    std::set<const Data*> mRememberedData;
};

} // namespace quill::compiler::core
