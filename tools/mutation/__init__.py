"""tools/mutate's code, a module for each part (see tools/mutate)."""
