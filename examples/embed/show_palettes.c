/* Prints the words of each palette as the program sees them, and checks the
 * rule that turns bytes into fields: for every field k, the smallest byte
 * that gives k is ceil(255 k / 31), and the byte just below it gives k - 1;
 * and that the GIMP palette of the sunset gives the words of its raw bytes. */
#include <stdio.h>

static const unsigned short sunset[] = {
#include "sunset.inc"
};

static const unsigned short fields[] = {
#include "fields.inc"
};

/* sunset.raw's colours, saved by GIMP. */
static const unsigned short sunset_gpl[] = {
#include "sunset-gpl.inc"
};

#define COUNT(a) (sizeof(a) / sizeof((a)[0]))

/* A grey of field k in all three channels. */
static unsigned grey(unsigned k)
{
    return k | k << 5 | k << 10;
}

int main(void)
{
    unsigned i;
    unsigned k;
    int failed = 0;

    printf("sunset: ");
    for (i = 0; i < COUNT(sunset); ++i) {
        printf("%u,", (unsigned)sunset[i]);
    }
    printf("\n");

    /* fields.inc: for k = 0 the byte 0; for each k from 1 to 31 the smallest
     * byte of k, then that byte less one. */
    if (COUNT(fields) != 63) {
        printf("fields: %u words, want 63\n", (unsigned)COUNT(fields));
        return 1;
    }
    for (k = 0; k < 32; ++k) {
        const unsigned at = k == 0 ? 0 : 2 * k - 1;
        if (fields[at] != grey(k) || (k > 0 && fields[at + 1] != grey(k - 1))) {
            printf("fields: the rule fails for k = %u\n", k);
            failed = 1;
        }
    }
    printf("fields: the smallest byte of each of the 32 fields gives it, and the byte below gives one less\n");

    if (COUNT(sunset_gpl) != COUNT(sunset)) {
        printf("sunset.gpl: %u words, sunset.raw %u\n", (unsigned)COUNT(sunset_gpl), (unsigned)COUNT(sunset));
        return 1;
    }
    for (i = 0; i < COUNT(sunset); ++i) {
        if (sunset_gpl[i] != sunset[i]) {
            printf("sunset.gpl: word %u is %u, sunset.raw's %u\n", i, (unsigned)sunset_gpl[i], (unsigned)sunset[i]);
            return 1;
        }
    }
    printf("sunset.gpl: the same %u words as sunset.raw\n", (unsigned)COUNT(sunset));
    return failed;
}
