// The unit the shared precompiled header is made with (see Precompile.cmake).
