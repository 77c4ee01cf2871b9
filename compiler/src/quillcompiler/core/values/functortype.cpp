// Functor types: return type and parameters read from the data model, and signature comparison.
#include "quillcompiler/core/values/functortype.h"

#include "quill/datamodel/itemlibrary.h"
#include "quillcompiler/core/values/typetable.h"

namespace quill::compiler::core {

namespace dm = quill::datamodel;

// Resolves a function-pointer signature on demand: the count and the names come from the accessor,
// while types go through the table of the functor's own Type. FindParameter, GetParameters and
// Compare are built on these getters, so they share the "%" names, and nothing is cached between
// calls.
const FunctorType FunctorType::kNullFunctorType;

FunctorType::FunctorType(const Type& in_rType, const dm::FunctionPointerAccessor& in_rAccessor)
    : mType(in_rType), mAccessor(in_rAccessor) {}

Type FunctorType::GetReturnType() const {
    // Without a table no descriptor can be resolved; the answer is then a default Type.
    if (mType.GetTable() == nullptr)
        return Type();
    return mType.GetTable()->GetType(mAccessor.GetReturnTypeDescriptor());
}

std::uint64_t FunctorType::GetParameterCount() const { return mAccessor.GetParameterCount(); }

std::string FunctorType::GetParameterName(std::uint64_t in_uIndex) const {
    std::string lName = mAccessor.GetParameterName(in_uIndex);
    // "x" becomes "%x", "%x" stays, and an unnamed parameter is called "%".
    if (lName.empty() || lName[0] != '%')
        lName.insert(lName.begin(), '%');
    return lName;
}

Type FunctorType::GetParameterType(std::uint64_t in_uIndex) const {
    if (mType.GetTable() == nullptr)
        return Type();
    const dm::UnspecifiedAccessor lModel =
        dm::ItemLibraryAccessor(mAccessor).GetModel(mAccessor.GetParameterTypeItem(in_uIndex));
    if (!lModel.IsValid())
        return Type();
    return mType.GetTable()->GetType(dm::LowLevelTypeDescriptorAccessor(lModel));
}

// The name must carry its "%": for a parameter stored as "x", "%x" is found and "x" gives -1.
std::int64_t FunctorType::FindParameter(const std::string& in_rName) const {
    const std::uint64_t lCount = GetParameterCount();
    for (std::uint64_t i = 0; i < lCount; ++i)
        if (GetParameterName(i) == in_rName)
            return static_cast<std::int64_t>(i);
    return -1;
}

void FunctorType::GetParameters(std::vector<ParameterRecordRef>& out_rParameters) const {
    out_rParameters.clear();
    const std::uint64_t lCount = GetParameterCount();
    for (std::uint64_t i = 0; i < lCount; ++i)
        out_rParameters.push_back(MakeParameterRecord(GetParameterName(i), GetParameterType(i)));
}

bool FunctorType::Compare(const FunctorType& in_rOther) const {
    const std::uint64_t lCount = GetParameterCount();
    if (lCount != in_rOther.GetParameterCount())
        return false;
    for (std::uint64_t i = 0; i < lCount; ++i) {
        if (GetParameterName(i) != in_rOther.GetParameterName(i))
            return false;
        if (!(GetParameterType(i) == in_rOther.GetParameterType(i)))
            return false;
    }
    const Type lMine = GetReturnType();
    const Type lTheirs = in_rOther.GetReturnType();
    // The test runs one way: this return type may be a kind of the other's, not the reverse, so
    // swapping the two functors can change the answer.
    return lMine.GetRecord() == lTheirs.GetRecord() || lMine.IsA(lTheirs);
}

} // namespace quill::compiler::core
