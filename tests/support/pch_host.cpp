// Compiles the precompiled headers that the tests reuse.
