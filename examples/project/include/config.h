/*
 * Supplies a sample capacity that can be predefined and a range-limiting macro.
 */
#ifndef CONFIG_H
#define CONFIG_H

#ifndef STATS_MAX
#define STATS_MAX 16
#endif

#define CLAMP(v, lo, hi) ((v) < (lo) ? (lo) : (v) > (hi) ? (hi) : (v))

#endif
