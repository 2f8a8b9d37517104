/* Generated from controller.script: do not edit. */
#include "stats.h"

int control_step(struct stats *history, int error) {
    /* @trace-begin controller.script 1 7 */
    int gain = CLAMP(error * 2, -100, 100);
    /* @trace-end */
    /* @trace-begin controller.script 1 8 */
    if (!stats_add(history, gain)) {
        stats_init(history);
    }
    /* @trace-end */
    /* @trace-begin controller.script 1 9 */
    return gain;
    /* @trace-end */
}
