// Checks of a compound's connections as a whole: one writer per input part, a first value for
// every loop feedback, and no cycle of data between nodes. Each check is one pass over the
// connections (with the depth of member ports) and one walk over the nodes.

#include "connectionchecks.h"

#include <map>
#include <utility>

#include "buildfailure.h"
#include "texts.h"

namespace quill::datamodel::detail {

namespace {

using detail::Quote;

// A fed port of one node: the node's index and the port's.
using Fed = std::pair<std::uint32_t, std::uint32_t>;

class ConnectionChecker {
public:
    ConnectionChecker(const ItemLibrary::Impl& in_rLibrary, const CompoundItem& in_rCompound,
                      const std::vector<ConnectionSpec>& in_rDeclared, const std::string& in_rPath)
        : mLibrary(in_rLibrary), mCompound(in_rCompound), mDeclared(in_rDeclared), mPath(in_rPath) {}

    void Run() {
        for (const bool feedback : {false, true}) {
            Targets& targets = feedback ? mFeedbackTargets : mOrdinaryTargets;
            for (std::size_t i = 0; i < mDeclared.size(); ++i)
                if (mDeclared[i].mLoopFeedback == feedback)
                    AddTarget(targets, i);
        }
        for (std::size_t i = 0; i < mDeclared.size(); ++i)
            if (mDeclared[i].mLoopFeedback)
                CheckFirstValue(i);
        CheckCycles();
    }

private:
    // The fed ports of one kind of connection, each with the connection that feeds it; the ports
    // with a fed port inside them, each with one such connection.
    struct Targets {
        std::map<Fed, std::size_t> mFed;
        std::map<Fed, std::size_t> mFedInside;
    };

    const ConnectionRecord& Record(std::size_t in_index) const {
        return *mLibrary.FindConnection(mCompound.mConnections[in_index]);
    }

    std::string ConnectionPath(std::size_t in_index) const { return mPath + "/connections/" + std::to_string(in_index); }

    // "connection 3" or "loop feedback connection 3".
    std::string Name(std::size_t in_index) const {
        return std::string(mDeclared[in_index].mLoopFeedback ? "loop feedback connection " : "connection ") +
               std::to_string(mDeclared[in_index].mID);
    }

    // The text of a port as the connection end gives it: the root port, then the member path.
    static std::string PortText(const ConnectionEndSpec& in_rEnd) {
        if (in_rEnd.mPath.empty())
            return in_rEnd.mPort;
        return in_rEnd.mPort + (in_rEnd.mPath.front() == '[' ? "" : ".") + in_rEnd.mPath;
    }

    // "input "a.x" of node 10", or "output "r" of the compound" on its output node.
    std::string TargetText(std::size_t in_index) const {
        const ConnectionEndSpec& end = mDeclared[in_index].mTarget;
        if (mLibrary.FindNode(Record(in_index).mTarget.mNode)->mRole == ENodeRole::Output)
            return "output " + Quote(PortText(end)) + " of the compound";
        return "input " + Quote(PortText(end)) + " of node " + std::to_string(end.mNode);
    }

    void AddTarget(Targets& io_rTargets, std::size_t in_index) {
        const ConnectionEnd& end = Record(in_index).mTarget;
        const auto overlap = [&](std::size_t in_other) {
            Fail(ConnectionPath(in_index) + "/target",
                 Name(in_index) + " feeds " + TargetText(in_index) + ", which " + Name(in_other) + " feeds already" +
                     (PortText(mDeclared[in_other].mTarget) == PortText(mDeclared[in_index].mTarget)
                          ? std::string()
                          : " through " + Quote(PortText(mDeclared[in_other].mTarget))) +
                     "; one input, or one part of it, takes one connection");
        };
        if (const auto inside = io_rTargets.mFedInside.find({end.mNode, end.mPort}); inside != io_rTargets.mFedInside.end())
            overlap(inside->second);
        for (std::uint32_t port = end.mPort; port != kNoPort; port = mLibrary.FindPort(port)->mParent)
            if (const auto fed = io_rTargets.mFed.find({end.mNode, port}); fed != io_rTargets.mFed.end())
                overlap(fed->second);
        io_rTargets.mFed.emplace(Fed{end.mNode, end.mPort}, in_index);
        for (std::uint32_t port = mLibrary.FindPort(end.mPort)->mParent; port != kNoPort; port = mLibrary.FindPort(port)->mParent)
            io_rTargets.mFedInside.emplace(Fed{end.mNode, port}, in_index);
    }

    // The ordinary connection into the same port, or into a port that holds it, gives the
    // feedback's first value. The elements of a dynamic array are fed one by one: a connection
    // into the whole array cannot be the first value of one element.
    void CheckFirstValue(std::size_t in_index) const {
        const ConnectionEnd& end = Record(in_index).mTarget;
        bool wholeArray = false;
        for (std::uint32_t port = end.mPort; port != kNoPort; port = mLibrary.FindPort(port)->mParent) {
            wholeArray = wholeArray || port == end.mDynamicArray;
            const auto fed = mOrdinaryTargets.mFed.find({end.mNode, port});
            if (fed == mOrdinaryTargets.mFed.end())
                continue;
            if (wholeArray)
                Fail(ConnectionPath(in_index), Name(in_index) + " feeds " + TargetText(in_index) +
                                                   ", an element of a dynamic array that " + Name(fed->second) +
                                                   " feeds whole; the elements of a dynamic array take connections "
                                                   "only while the array takes none");
            return;
        }
        Fail(ConnectionPath(in_index), Name(in_index) + " feeds " + TargetText(in_index) +
                                           ", which no ordinary connection feeds: the input takes its first value from "
                                           "an ordinary connection, and the feedback's value from the next evaluation on");
    }

    // A depth-first walk over the ordinary connections between nodes; the first connection that
    // leads back to a node on the walk's path closes a cycle.
    void CheckCycles() const {
        std::map<std::uint32_t, std::size_t> local;
        for (std::uint32_t node : mCompound.mNodes)
            local.emplace(node, local.size());
        std::vector<std::vector<std::size_t>> out(local.size());
        for (std::size_t i = 0; i < mDeclared.size(); ++i) {
            if (mDeclared[i].mLoopFeedback)
                continue;
            const auto source = local.find(Record(i).mSource.mNode);
            const auto target = local.find(Record(i).mTarget.mNode);
            if (source != local.end() && target != local.end())
                out[source->second].push_back(i);
        }
        enum class EMark : std::uint8_t { New, OnPath, Done };
        std::vector<EMark> marks(local.size(), EMark::New);
        // The path of the walk: a node and the next of its connections to follow.
        std::vector<std::pair<std::size_t, std::size_t>> path;
        for (std::size_t start = 0; start < local.size(); ++start) {
            if (marks[start] != EMark::New)
                continue;
            marks[start] = EMark::OnPath;
            path.emplace_back(start, 0);
            while (!path.empty()) {
                auto& [node, next] = path.back();
                if (next == out[node].size()) {
                    marks[node] = EMark::Done;
                    path.pop_back();
                    continue;
                }
                const std::size_t connection = out[node][next++];
                const std::size_t target = local.at(Record(connection).mTarget.mNode);
                if (marks[target] == EMark::OnPath)
                    FailCycle(connection, path, target);
                if (marks[target] == EMark::New) {
                    marks[target] = EMark::OnPath;
                    path.emplace_back(target, 0);
                }
            }
        }
    }

    [[noreturn]] void FailCycle(std::size_t in_connection, const std::vector<std::pair<std::size_t, std::size_t>>& in_rPath,
                                std::size_t in_target) const {
        // The nodes from the target of the closing connection to its source, by id.
        std::string nodes;
        bool onCycle = false;
        for (const auto& step : in_rPath) {
            onCycle = onCycle || step.first == in_target;
            if (onCycle)
                nodes += std::to_string(mLibrary.FindNode(mCompound.mNodes[step.first])->mID) + " -> ";
        }
        nodes += std::to_string(mDeclared[in_connection].mTarget.mNode);
        Fail(ConnectionPath(in_connection),
             Name(in_connection) + " closes a cycle of data through the nodes " + nodes +
                 "; a value that goes round to the next evaluation needs a connection with \"loopFeedback\"");
    }

    const ItemLibrary::Impl& mLibrary;
    const CompoundItem& mCompound;
    const std::vector<ConnectionSpec>& mDeclared;
    const std::string& mPath;
    Targets mOrdinaryTargets;
    Targets mFeedbackTargets;
};

} // namespace

void CheckConnections(const ItemLibrary::Impl& in_rLibrary, const CompoundItem& in_rCompound,
                      const std::vector<ConnectionSpec>& in_rDeclared, const std::string& in_rPath) {
    ConnectionChecker(in_rLibrary, in_rCompound, in_rDeclared, in_rPath).Run();
}

} // namespace quill::datamodel::detail
