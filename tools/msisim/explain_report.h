// msisim explain's reports of one machine's logs: readable text, and the same as one JSON object
// (scenarios/explain.schema.json).
#pragma once

#include <string>

#include "machine_logs.h"

namespace msisim {

std::string ExplainText(const MachineLogs& machine);
std::string ExplainJson(const MachineLogs& machine);

// "log.txt:12" for a line's place.
std::string PlaceText(const MachineLogs& machine, const LinePlace& place);

}  // namespace msisim
