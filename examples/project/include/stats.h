#ifndef STATS_H
#define STATS_H

#include "config.h"

/* Running statistics over at most STATS_MAX samples. */
struct stats {
    int count;
    long sum;
    int samples[STATS_MAX];
};

void stats_init(struct stats *s);
int stats_add(struct stats *s, int value);
double stats_mean(struct stats const *s);

#endif
