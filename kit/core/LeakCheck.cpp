#include "kit/core/LeakCheck.h"

#ifdef SYNTH_LEAK_CHECK
#include <dlfcn.h>
#include <link.h>

#include <string>
#include <vector>
#endif

namespace kit {

#ifdef SYNTH_LEAK_CHECK
namespace {

int collectName(dl_phdr_info* info, std::size_t, void* names) {
    if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0')
        static_cast<std::vector<std::string>*>(names)->emplace_back(info->dlpi_name);
    return 0;
}

}  // namespace

void keepLibrariesLoadedForLeakCheck() {
    std::vector<std::string> names;
    dl_iterate_phdr(collectName, &names);
    // RTLD_NOLOAD takes only what is loaded already; RTLD_NODELETE makes a
    // later dlclose leave it mapped. The handle is never closed on purpose.
    for (const std::string& name : names) dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}
#else
void keepLibrariesLoadedForLeakCheck() {}
#endif

}  // namespace kit
