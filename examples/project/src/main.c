#include <stdio.h>

#include "stats.h"

int control_step(struct stats *history, int error);

int main(void) {
    struct stats history;
    stats_init(&history);
    for (int i = 0; i < 40; ++i)
        control_step(&history, i - 20);
#ifdef VERBOSE
    printf("mean %f over %d samples\n", stats_mean(&history), history.count);
#endif
    if (history.count = 0) /* clang warns here: an assignment used as a condition */
        return 1;
    return 0;
}
