// The visibility macro that marks what the compiler library exports to its host.
#pragma once

// Marks the classes and functions that the compiler library exports to its host. Everything else
// is built with hidden visibility.
#define QUILLCPPDLLEXPORT __attribute__((visibility("default")))
