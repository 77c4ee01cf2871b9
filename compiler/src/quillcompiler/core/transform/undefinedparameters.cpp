// The check that no resource reaches a parameter of the root graph without being defined.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "quillcompiler/core/analysis/payloadmasks.h"
#include "quillcompiler/core/graph/graph.h"
#include "quillcompiler/core/transform/preconditioner.h"
#include "quillcompiler/core/values/functortype.h"

namespace quill::compiler::core {

namespace {

// Reports resources that parameters of the root graph still depend on once the parameters of the
// functors inside them are discounted. For each parameter the check takes its dependency mask,
// removes what those functors' callers supply, and files what remains under the resource's name.
// Messages are gathered over all parameters first, so a resource needed in several places gives
// one message listing them. With nothing gathered the check succeeds; otherwise this introduction
// is reported ahead of the messages.
constexpr const char* kUndefinedIntro =
    "There are local parameter(s) that aren't defined; to evaluate, the caller will need to provide the following "
    "additional function resources at runtime.  Providing such resources isn't completed yet, so this is considered "
    "an error.";

// A functor's own parameters are supplied by whoever evaluates it: they leave the sets of the
// entries at or under the functor's path.
void RemoveFunctorParameters(ResourceDependencyMask& io_rMask, const TypePath& in_rPath, const Type& in_rFunctor) {
    // Done ahead of the loop, which starts from the entry found at this path and goes on while
    // entries overlap it.
    SplitAt(io_rMask, in_rPath);
    std::vector<ParameterRecordRef> lParameters;
    in_rFunctor.GetAsFunctor().GetParameters(lParameters);
    for (const ParameterRecordRef& lParameter : lParameters)
        for (auto lEntry = io_rMask.Find(in_rPath); lEntry != io_rMask.end() && lEntry->first.Overlaps(in_rPath);
             ++lEntry)
            lEntry->second.mResources.Remove(lParameter);
}

} // namespace

bool Preconditioner::CheckUndefinedLocalParameters(Graph* in_pRoot, ResourceDependencyResult& io_rResources) {
    // By resource name, byte-wise.
    std::map<std::string, std::string> lMessages;
    for (ParameterData* lParameter : in_pRoot->GetParameters()) {
        const auto lFound = io_rResources.mPortResourceDependencies.find(lParameter);
        if (lFound == io_rResources.mPortResourceDependencies.end() || lFound->second.size() == 0)
            continue;
        // A copy, since the functor parameters are removed from it and the caller's result must
        // keep them.
        ResourceDependencyMask lMask = lFound->second;
        std::vector<std::pair<TypePath, Type>> lFunctors;
        lParameter->GetType().CollectSubPaths(ETypeProperty_Functor, TypePath::kRootPath, lFunctors);
        for (const auto& [lPath, lFunctorType] : lFunctors)
            RemoveFunctorParameters(lMask, lPath, lFunctorType);

        std::string lParameterName;
        for (const auto& [lPath, lItem] : lMask) {
            for (const ParameterRecordRef& lResource : lItem.mResources) {
                // Resource r needed by parameters p and q, both at the root path, ends as " ('r')
                // not defined for p, q".
                std::string& rMessage = lMessages[static_cast<const std::string&>(lResource->GetName())];
                if (rMessage.empty())
                    rMessage = " ('" + static_cast<const std::string&>(lResource->GetName()) + "') not defined for ";
                else
                    rMessage += ", ";
                if (lParameterName.empty())
                    lParameterName = DisplayName(lParameter->GetName());
                rMessage += lParameterName + (lPath.IsEmpty() ? std::string() : lPath.ToString());
            }
        }
    }
    if (lMessages.empty())
        return true;
    // The reporter is optional: without one the check still fails, only silently.
    if (mReporter != nullptr) {
        mReporter->Report(ErrorReporter::ELevel_Error, kUndefinedIntro);
        for (const auto& [lName, lMessage] : lMessages)
            mReporter->Report(ErrorReporter::ELevel_Error, lMessage);
    }
    return false;
}

} // namespace quill::compiler::core
