#pragma once

// Annotated C fixtures shared by the service's tests and the end-to-end test: names
// without a dot are anchors, X.r the references to anchor X, tN trace regions.

namespace clangbridgetest {

// a.c, compiled with -I inc.
inline char const A_C[] = R"(#include $file.r[["util.h"]]
#include <stdio.h>

int $counter[[counter]] = 0;

static void $tick[[tick]](void) { $counter.r[[counter]]++; }

int $add[[add]](int $a[[a]], int $b[[b]]) {
    return $a.r[[a]] + $b.r[[b]];
}

int $main[[main]](void) {
    $point_t.r[[point_t]] $p[[p]] = {.$x.r[[x]] = 1, .$y.r[[y]] = 2};
    struct $point.r[[point]] $q[[q]] = $p.r[[p]];
    int $s[[s]] = $SQUARE.r[[SQUARE]]($p.r[[p]].$x.r[[x]]) + $add.r[[add]]($q.r[[q]].$y.r[[y]], 3);
    $CALL_TWICE.r[[CALL_TWICE]]($tick.r[[tick]]);
#ifdef $UTIL_H.r[[UTIL_H]]
    printf("%d %d\n", $s.r[[s]], $counter.r[[counter]]);
#endif
#if 0
    add(1, 2);
#endif
    goto $done.r[[done]];
$done[[done]]:
    return 0;
}
)";

// inc/util.h
inline char const UTIL_H[] = R"($file[[#ifndef UTIL_H]]
#define $UTIL_H[[UTIL_H]]
#define $SQUARE[[SQUARE]](x) ((x) * (x))
#define $CALL_TWICE[[CALL_TWICE]](f) (f(), f())
struct $point[[point]] { int $x[[x]]; int $y[[y]]; };
typedef struct $point.r[[point]] $point_t[[point_t]];
int $add.r[[add]](int $ha[[a]], int $hb[[b]]);
extern int $counter.r[[counter]];
#endif
)";

// gen.c: script trace markers, good and bad.
inline char const GEN_C[] = R"(/* generated from ctrl_1 */
int gain(int x);

int step(int u) {
    /* @trace-begin ctrl_1 1 12 */
    $t1[[int y = gain(u) * 2;]]
    /* @trace-end */
    // @trace-begin "dir with space/ctrl_1" 2 13
    $t2[[if (y > 3) {
        /* @trace-begin sub_1 1 4 */ $t3[[y = 0;]] /* @trace-end */
    }]]
    // @trace-end
    /* @trace-begin ctrl_1 1 14 */
    $t4[[return y;]]
    /* @trace-end */
}
/* @trace-end */
/* @trace-bogus */
#if 0
/* @trace-begin never_1 1 1 */ int z; /* @trace-end */
#endif
)";

} // namespace clangbridgetest
