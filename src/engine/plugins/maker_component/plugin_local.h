#pragma once
// The helpers that the plug-ins reading through a maker's component share live in namespace
// raxoeng::component. Each plug-in file links its own copy of them, and they stay out of its
// exported symbols: a plug-in file exports its factory function and its own classes only.

#define RAXO_PLUGIN_LOCAL __attribute__((visibility("hidden")))
