// Writes the generated C++ program: sections in their fixed order and the exported C functions.

#include "quillcompiler/backend/cppbackend/cppgenerator.h"
#include "quillcompiler/backend/cppbackend/cpptext.h"

namespace quill::compiler::backend::cppbackend {

namespace {

// A module's name as the identifier its load and unload functions are named after.
std::string ModuleIdentifier(const std::string& in_rModule) {
    // The import declarations and the load and unload calls all take the name from here, so they
    // agree; a spelling changed in one place only would leave a call without its declaration.
    return IsIdentifierText(in_rModule) ? in_rModule : CIdentifierMapper::MakeIdentifierText(in_rModule);
}

} // namespace

// Appends to the output and keeps what is already there. The order of the sections matters:
// includes and declarations come before the constants and classes that use them, and the exported
// functions come last because they create, call and delete an object of the class named by the
// module name. That name is also pasted into each exported function's name, so it has to be an
// identifier.
bool CppGenerator::WriteProgram(std::string& io_rOutput, const TargetPlatform& in_rPlatform) {
    std::string& out = io_rOutput;
    CNameResolver* lResolver = mResolver.get();
    const std::string& N = mModuleName;

    for (const std::string& lModule : mProgramModules)
        out += "// Requires Module: " + EscapeCommentText(lModule) + "\n";
    if (!mProgramModules.empty())
        out += "\n";

    if (in_rPlatform.GetLanguage() == TargetLanguage::Cpp) {
        const std::set<std::string>& rFiles = in_rPlatform.GetCppIncludeFiles();
        // The set is sorted, so the include lines come out in the same order on every run. Names
        // containing "kcg" are left out, but the blank line below depends on the whole set and is
        // written even if nothing else was in it.
        for (const std::string& lFile : rFiles)
            if (lFile.find("kcg") == std::string::npos)
                out += "#include " + MakeStringLiteral(lFile) + "\n";
        if (!rFiles.empty())
            out += "\n";
    }

    for (const CppInstruction& lInstruction : mDeclarations) {
        // WriteInstruction ends without a newline, so each loop here adds its own. Identifier
        // fragments are resolved only now, through the resolver.
        WriteInstruction(lInstruction, lResolver, 0, out);
        out += "\n";
    }

    out += "\n// Global constants\n";
    for (const CppInstruction& lInstruction : mGlobalConstants) {
        WriteInstruction(lInstruction, lResolver, 0, out);
        out += "\n";
    }

    // The imported functions have to be declared before the generated load and unload functions
    // call them, and with C linkage so that their names are not mangled.
    if (!mProgramModules.empty()) {
        out += "\n\nextern \"C\" {\n";
        for (const std::string& lModule : mProgramModules) {
            const std::string lName = ModuleIdentifier(lModule);
            out += "\tvoid QUILLCPPDLLIMPORT " + lName + "_loadModule();\n";
            out += "\tvoid QUILLCPPDLLIMPORT " + lName + "_unloadModule();\n";
        }
        out += "}\n";
    }

    out += "\n\n\n// Evaluation clusters\n";
    // Classes are written out whole before the exported functions, since "new" and the member
    // calls there need the complete type.
    for (const CompoundClass* lClass : GetClassRepository().GetItems()) {
        lClass->Write(lResolver, out, 0);
        out += "\n\n";
    }

    for (const CppInstruction& lInstruction : mTrailingDeclarations) {
        WriteInstruction(lInstruction, lResolver, 0, out);
        out += "\n";
    }

    // Opens the C linkage block around the exported functions; the brace appended at the end of
    // this method closes it.
    out += "extern \"C\" {\n\n";
    out += "QUILLCPPDLLEXPORT void " + N + "_loadModule()\n{\n";
    for (const std::string& lModule : mProgramModules)
        out += "\t" + ModuleIdentifier(lModule) + "_loadModule();";
    out += "}\n\n";
    out += "QUILLCPPDLLEXPORT void " + N + "_unloadModule()\n{\n";
    for (const std::string& lModule : mProgramModules)
        out += "\t" + ModuleIdentifier(lModule) + "_unloadModule();\n";
    out += "}\n\n";

    // The generated function hands the new object to its caller through out_pInstance, and the
    // matching QuillTerminate function deletes it. The constructor gets no argument, as the
    // version state stands only in a comment.
    out += "QUILLCPPDLLEXPORT int QuillInstantiate_" + N +
           "( void **out_pInstance, quill::runtime::VersionState &io_versionState )\n{\n\t*out_pInstance = new " + N +
           "( /* io_versionState */ );\n\treturn 0;\n}\n\n";
    out += "// QUILLCPPDLLEXPORT bool SerializeIn_%1%( void *io_instance, IInputStream *in_stream, "
           "quill::runtime::VersionState &out_rVersionState ) { return false; }\n\n";
    out += "// QUILLCPPDLLEXPORT bool SerializeOut_%1%( void const *io_instance, IOutputStream *out_stream, "
           "quill::runtime::VersionState const &in_rVersionState ) { return false; }\n\n";

    // Locals are value-initialised: a parameter the evaluation parameters do not hold is passed
    // with a defined value. Keys are the parameters' own names, as string literals.
    std::string lLocals;
    // One pass over the parameters fills four texts, which are spliced into different places of
    // the evaluate function below: declarations, reads, write-backs and call arguments. For an
    // entry x of type int they start with "int l_x{}" and end with "l_x, ".
    std::string lFetches;
    std::string lCopies;
    std::string lArguments;
    for (const CVariableEntry* lEntry : mTopLevelParameters) {
        const std::string lType = lEntry->GetCppType();
        // The prefix keeps the local apart from the function's own io_ names and pInstance.
        const std::string lLocal = "l_" + lEntry->GetName();
        // The raw name is preferred because the key is only a string and may hold characters an
        // identifier cannot; the entry's C++ name steps in when there is none.
        const std::string lKey = MakeStringLiteral(lEntry->GetRawName().empty() ? lEntry->GetName() : lEntry->GetRawName());
        lLocals += "\t" + lType + "\t" + lLocal + "{};\n";
        // A parameter that is not set is skipped and keeps its "{}" value; one that is set but
        // cannot be read as the type makes the function return 1 before anything is evaluated.
        lFetches += "\tif ( io_params->isSet( " + lKey + " ) && !io_params->getToData<" + lType + ">( " + lKey +
                    ", &" + lLocal + " ) ) return 1;\n";
        // Every parameter is written back after the evaluation, also those that were not set
        // before. A failed write returns 2 and leaves the remaining ones unwritten.
        lCopies += "\tif ( !io_params->copyFromData<" + lType + ">( " + lKey + ", " + lLocal + " ) ) return 2;\n";
        // The trailing comma is wanted: io_versionState always follows, so with no parameters the
        // call is still well formed.
        lArguments += lLocal + ", ";
    }
    // The local version state is set after the reads and cleared before the write-backs, so
    // neither the return of 1 nor that of 2 leaves it pointing at the caller's object. Keep that
    // order when adding steps.
    out += "QUILLCPPDLLEXPORT int QuillEvaluate_" + N +
           "( void *io_instance, quill::runtime::VersionState &io_versionState, quill::compute::IEvaluationParameters "
           "*io_params )\n{\n\t" +
           N + " *pInstance = (" + N + "*)io_instance;\n" + lLocals + "\n" + lFetches +
           "\n\tquill::runtime::SetLocalVersionState( &io_versionState );\n\tpInstance->Evaluate( " + lArguments +
           "io_versionState );\n\tquill::runtime::SetLocalVersionState( nullptr );\n" + lCopies +
           "\treturn 0;\n}\n\n";

    // Term runs while the object still exists; the delete then ends the ownership that began in
    // QuillInstantiate, so the instance pointer must not be used afterwards.
    out += "QUILLCPPDLLEXPORT int QuillTerminate_" + N +
           "( void *io_instance, quill::runtime::VersionState &io_versionState )\n{\n\t" + N + " *pInstance = (" + N +
           "*)io_instance;\n\n\tpInstance->Term( /* io_versionState */ );\n\tdelete pInstance;\n\n\treturn 0;\n}\n\n";
    out += "\n\n}\n";
    return true;
}

} // namespace quill::compiler::backend::cppbackend
