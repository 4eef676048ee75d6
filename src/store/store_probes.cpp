/*
 * Binds the probes to the real git status and git-install checks.
 */
#include "store/store_probes.h"

#include "tools/git.h"
#include "tools/tools.h"

StoreProbes StoreProbes::system() { return StoreProbes{&Git::status, &Tools::gitInstalled}; }
