/*
 * Keeps a count, a sum and the samples in a caller-owned struct, which stats_init must prepare
 * first.
 */
#include "stats.h"

void stats_init(struct stats *s) {
    s->count = 0;
    s->sum = 0;
}

int stats_add(struct stats *s, int value) {
    if (s->count == STATS_MAX)
        goto full;
    s->samples[s->count++] = value;
    s->sum += value;
    return 1;
full:
    return 0;
}

double stats_mean(struct stats const *s) {
    return s->count ? (double)s->sum / s->count : 0.0;
}
