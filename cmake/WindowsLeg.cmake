# The Windows leg: filled in by the Windows build work.
