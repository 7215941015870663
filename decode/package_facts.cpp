// A package's identity and kinds, read from the identity table once for the whole package.
#include "decode/package_facts.h"

#include "decode/identity_table.h"

PACKAGE_FACTS package_facts(const CPU_PKG& pkg) {
  PACKAGE_FACTS facts;
  facts.identity = find_identity(pkg);
  facts.codename = codename_of(facts.identity);
  for (PACKAGE_KIND& k : kinds_of(pkg)) {
    KIND_FACTS kind{std::move(k), {}};
    kind.microarchitecture = microarchitecture_of(facts.identity, pkg, *kind.capture);
    facts.kinds.push_back(std::move(kind));
  }
  return facts;
}
