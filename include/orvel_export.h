/* Marks the C entry points a deliverable exports; everything else stays hidden. */
#ifndef ORVEL_EXPORT_H
#define ORVEL_EXPORT_H

#define ORVEL_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
#define ORVEL_EXTERN_C extern "C"
#define ORVEL_BEGIN_DECLS extern "C" {
#define ORVEL_END_DECLS }
#else
#define ORVEL_EXTERN_C
#define ORVEL_BEGIN_DECLS
#define ORVEL_END_DECLS
#endif

#define ORVEL_API ORVEL_EXTERN_C ORVEL_EXPORT

#endif
