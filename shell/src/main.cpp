// Process entry of the Orvane host.
#include "run.h"

int main() { return orvane::run(); }
