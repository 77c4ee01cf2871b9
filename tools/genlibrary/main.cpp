// quill_genlibrary: writes a large item library of one shape as a library file, e.g.
//   quill_genlibrary --shape chain --nodes 100000 -o chain.json
// and prints the name of the item to compile.

#include <CLI/CLI.hpp>

#include <cstddef>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>

#include "genlibrary.h"

int main(int argc, char** argv) {
    namespace gen = quill::genlibrary;
    CLI::App lApp{"quill_genlibrary: writes an item library of a given shape and size."};
    std::string lShapeName = "chain";
    std::size_t lNodes = 1000;
    std::string lOutput;
    lApp.add_option("--shape", lShapeName, "chain, fan, nested, loop, doubling, nestedif or locals")
        ->check(CLI::IsMember(gen::ShapeNames()))
        ->capture_default_str();
    lApp.add_option("--nodes", lNodes, "nodes in all")->check(CLI::PositiveNumber)->capture_default_str();
    lApp.add_option("-o,--output", lOutput, "the library file to write")->required();
    CLI11_PARSE(lApp, argc, argv);

    try {
        const gen::GeneratedLibrary lLibrary = gen::GenerateLibrary(*gen::ParseShape(lShapeName), lNodes);
        std::ofstream lOut(lOutput, std::ios::binary);
        lOut << gen::WriteLibraryJson(lLibrary) << '\n';
        lOut.close();
        if (!lOut) {
            std::cerr << "error: cannot write " << lOutput << '\n';
            return 2;
        }
        std::cout << lLibrary.mRootItem << '\n';
    } catch (const std::invalid_argument& lError) {
        std::cerr << "error: " << lError.what() << '\n';
        return 2;
    }
    return 0;
}
