#include "config/config_file.h"

ConfigRecord Config;

// Placeholders until the configuration file lands.
void Load_config() {}
void Save_config() {}
