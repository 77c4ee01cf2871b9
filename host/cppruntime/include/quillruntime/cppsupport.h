// Stand-in support header of generated C++ programs; nothing the generated code names lives here yet.
#pragma once

#include <quillruntime/runtime.h>
