/*
 * Holds the one shared buffer set, reset by assigning a fresh value.
 */
#include "parse_buffers.h"

ParseBuffers parse_buffers;

void reset_parse_buffers() { parse_buffers = {}; }
