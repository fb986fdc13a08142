// The citation commands as the command registry calls them:
//   "get_citation_sources"              -> get_citation_sources (under the database lock)
//   "save_citation_sources" {sources}   -> read_sources by the registry, then save_citation_sources
//   "citation_usage"                    -> citation_usage, as {source id: count} (under the database lock)
//   "import_citation_file" {path}       -> read_citation_file, then merge_import with the stored list
//   "validate_csl_file" {path}          -> validate_csl_file (no project needed; runs as a task)
#pragma once

#include "engine/engine_host.h"
#include "registry/command_registry.h"

namespace tavlen::citations {

// The citation files are read and the style files checked on the exports' host of `hosts`.
void register_commands(registry::Registry& registry, engine::Hosts hosts);

}  // namespace tavlen::citations
