// Placeholder until the first engine sources land.
