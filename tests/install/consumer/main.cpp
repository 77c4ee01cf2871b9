// Prints the compiler and VM backend versions through the installed library's exported entry points.
#include <iostream>

#include "quillcompiler/versions.h"

int main() {
    std::cout << "compiler " << quill::compiler::GetCompilerVersion() << " vm backend "
              << quill::compiler::GetBackendVersion(quill::compute::QuillBinaryKind::VMProgram) << '\n';
    return 0;
}
