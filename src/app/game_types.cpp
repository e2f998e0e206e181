// Registers every game type with the scene-data registry.
