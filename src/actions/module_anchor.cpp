// custom.so / custom.dll take every object of the actions floor, the exports among them, and what
// those reach below; this file gives the module target a source of its own, as CMake requires one.
