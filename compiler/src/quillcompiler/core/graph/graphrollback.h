// GraphRollback: remembers a graph's data and watched connector lists to undo a failed rewrite.
#pragma once

#include <map>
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
    ~GraphRollback();

    void Restore();

    // Told by the graph when a datum joins it or leaves it (the enclosing rollbacks too).
    void NoteContained(const Data* in_pData, bool in_bAdded);

private:
    struct ListState {
        Data* mData;
        std::vector<std::pair<Connector*, TypePath>> mConnectors;
    };

    // The graph contained the datum when the rollback began: its first change was a removal, or
    // it never changed and is still there.
    bool IsRemembered(const Data* in_pData) const;
    void RestoreLists();
    // Takes the remembered data out of the new graph (and of new graphs inside it).
    void CollectRemembered(Graph& io_rNewGraph, std::vector<Data*>& out_rData) const;
    void DeleteAllAdded(const std::vector<Data*>& in_rData) const;
    void DeleteAdded(Data* in_pData) const;

    Graph& mGraph;
    std::vector<ListState> mLists;
    // Whether each datum that joined or left the graph since did so first by joining. Looked up
    // only; nothing is walked in this order. The graph's contents are not copied, so that a
    // rewrite costs what it changes, not what the graph holds.
    std::map<const Data*, bool> mFirstAdded;
    GraphRollback* mEnclosing;
};

} // namespace quill::compiler::core
