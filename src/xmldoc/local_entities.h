// Keeps the parser off the network. The descriptions carry their grammar inside; an external DTD,
// schema or entity can only be a local file. One on a server would make the installation wait as
// long as the server keeps the connection open without answering. This is the first of two
// checks: the reference's spelling; the platform file manager judges the path it opens.
#pragma once

#include <xercesc/util/XMLEntityResolver.hpp>

namespace xmldoc {

class LocalEntitiesOnly : public xercesc::XMLEntityResolver {
 public:
  // Leaves a local file to the parser's own resolution (through the platform's files). Anything
  // else (a URL of another scheme than "file", a "file" URL or path naming another host, a share)
  // is refused at once with the parser's own exception for a resource it cannot fetch, so that
  // the load fails, or is retried without schema validation, as for an unreachable grammar.
  xercesc::InputSource* resolveEntity(xercesc::XMLResourceIdentifier* resource) override;

  // From now on every reference is refused, a local file too.
  void RefuseEverything() { refuseEverything_ = true; }

 private:
  bool refuseEverything_ = false;
};

}  // namespace xmldoc
