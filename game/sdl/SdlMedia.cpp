// SDL implementation of the window components (to come).
