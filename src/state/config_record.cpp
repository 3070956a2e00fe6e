/*
 * Defines the shared settings record, which starts as all zero bytes.
 */
#include "state/config_record.h"

ConfigRecord Config;
