#pragma once

#include <QtCore/qglobal.h>

// Marks what the library offers applications. A shared build exports these and nothing else;
// a static build links them like any other code.
#if defined(ZORVANEPRINT_BUILDING)
#define ZORVANEPRINT_EXPORT Q_DECL_EXPORT
#else
#define ZORVANEPRINT_EXPORT Q_DECL_IMPORT
#endif
