// The printed form of a VM register kind.
#include "quillcompiler/backend/vmbackend/vmaddress.h"

#include "quillcompiler/backend/basefunction.h"

namespace quill::quillvm {

static_assert(Address::EParamBase == compiler::backend::kFirstParameterRegisterKind);
static_assert(Address::EDebug == compiler::backend::kDebugRegisterKind);
static_assert(Address::EStatic == compiler::backend::kStaticRegisterKind);
static_assert(Address::EWeaklyConstant == compiler::backend::kWeaklyConstantRegisterKind);
static_assert(Address::ETemporary == compiler::backend::kTemporaryRegisterKind);

std::string FormatRegisterKind(std::uint32_t in_register) {
    static constexpr char kLetters[] = "ucvdskt";
    if (in_register < sizeof(kLetters) - 1)
        return std::string(1, kLetters[in_register]);
    const std::int64_t lParameter = static_cast<std::int64_t>(in_register) - Address::EParamBase;
    return "p[" + std::to_string(lParameter) + "]";
}

} // namespace quill::quillvm
