#pragma once

#include <clap/clap.h>

/** One of the host's extensions by its CLAP id, or null where the host offers none.

    Thread: any the extension's CLAP header allows its use on. */
template <typename Extension>
const Extension* hostExtension (const clap_host_t& host, const char* id)
{
    return static_cast<const Extension*> (host.get_extension (&host, id));
}
