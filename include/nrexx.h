/* nrexx: public interface of the REXX interpreter library (libnrexx) and
   its API support module (libnrexxapi). Usable from C and C++.

   libnrexx:    RexxStart, RexxVariablePool, RexxSetHalt, RexxSetTrace,
                RexxResetTrace, RexxAllocateMemory, RexxFreeMemory.
   libnrexxapi: registration of subcommand handlers, external functions and
                exit handlers, the macro space and the named data queues.

   Memory handed back to a caller (results, images, values, pulled lines)
   comes from malloc and is released with RexxFreeMemory (or free). */
#ifndef NREXX_H
#define NREXX_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define NREXX_API __attribute__((visibility("default")))

/* ------------------------------------------------------------------------
   Strings
   ------------------------------------------------------------------------ */

/* A counted string. A null strptr means "no value"; an empty but present
   value has strlength 0 and a non-null strptr. */
typedef struct {
    uint32_t strlength;
    char    *strptr;
} RXSTRING, *PRXSTRING;

#define RXNULLSTRING(r)     (!(r).strptr)
#define RXZEROLENSTRING(r)  ((r).strptr && !(r).strlength)
#define RXVALIDSTRING(r)    ((r).strptr && (r).strlength)
#define RXSTRLEN(r)         (RXNULLSTRING(r) ? 0u : (r).strlength)
#define RXSTRPTR(r)         ((r).strptr)
#define MAKERXSTRING(r, p, l) ((r).strptr = (char *)(p), (r).strlength = (uint32_t)(l))

/* Size of the buffer offered to handlers for their result strings. */
#define RXAUTOBUFLEN 256

/* ------------------------------------------------------------------------
   RexxStart
   ------------------------------------------------------------------------ */

/* One entry of the exit list passed to RexxStart, ended by code RXENDLST. */
typedef struct {
    const char *sysexit_name;
    int32_t     sysexit_code;
} RXSYSEXIT, *PRXSYSEXIT;

/* Call types of RexxStart. */
#define RXCOMMAND    0
#define RXSUBROUTINE 1
#define RXFUNCTION   2

/* Run a REXX program.
   argc/argv: the arguments (an entry with a null strptr is omitted).
   name:      program file name, or the name of an in-store or macro program.
   instore:   null, or two strings: [0] source text, [1] translated image.
              Both empty: run the macro-space function of that name.
   envname:   initial ADDRESS environment, or null.
   calltype:  RXCOMMAND, RXSUBROUTINE or RXFUNCTION.
   exits:     null, or an exit list ended by RXENDLST.
   retc:      receives the numeric form of the result.
   result:    null, or receives the result string.
   Returns 0 (ran), -n (ended by REXX error n; running out of memory while
   the program is set up is error 5 too), -3 (cannot be found or set up),
   -5 (library lock failure) or 5 (no memory for a new context). */
NREXX_API int32_t RexxStart(int32_t argc, PRXSTRING argv, const char *name,
                            PRXSTRING instore, const char *envname,
                            int32_t calltype, PRXSYSEXIT exits,
                            int16_t *retc, PRXSTRING result);

/* Output no program could see fail, for a host that ends the process (as
   a command-line host does, with a non-zero status). Answers the system's
   error code (errno) of the first write to standard output in this process
   that failed, or 0. *lostStreams, when not null, receives how many streams
   had output that could not be written when the programs that wrote it
   ended; each was reported on standard error with its name. */
NREXX_API int32_t RexxQueryOutputFailure(int32_t *lostStreams);

/* Memory handed across the API (results, images, fetched values). */
NREXX_API void *RexxAllocateMemory(size_t size);
NREXX_API int32_t RexxFreeMemory(void *ptr);

/* ------------------------------------------------------------------------
   Shared-variable interface (callable from a handler of a running program)
   ------------------------------------------------------------------------ */

typedef struct shvnode {
    struct shvnode *shvnext;     /* next request, null ends the chain */
    RXSTRING        shvname;     /* name, or buffer for RXSHV_NEXTV's name */
    RXSTRING        shvvalue;    /* value, or buffer for the value */
    uint32_t        shvnamelen;  /* length of the name RXSHV_NEXTV returns */
    uint32_t        shvvaluelen; /* full length of the value returned */
    uint8_t         shvcode;     /* request code RXSHV_* */
    uint8_t         shvret;      /* return flags of this request */
} SHVBLOCK, *PSHVBLOCK;

/* Request codes. */
#define RXSHV_SET    0   /* set, symbolic name */
#define RXSHV_FETCH  1   /* fetch, symbolic name */
#define RXSHV_DROPV  2   /* drop, symbolic name */
#define RXSHV_SYSET  3   /* set, direct name */
#define RXSHV_SYFET  4   /* fetch, direct name */
#define RXSHV_SYDRO  5   /* drop, direct name */
#define RXSHV_NEXTV  6   /* next variable of the current level */
#define RXSHV_PRIV   7   /* private information */
#define RXSHV_EXIT   8   /* set the value an exit returns */

/* Return flags (shvret) and the whole-call result. */
#define RXSHV_OK     0x00
#define RXSHV_NEWV   0x01  /* variable did not exist */
#define RXSHV_LVAR   0x02  /* last variable of the walk */
#define RXSHV_TRUNC  0x04  /* name or value truncated */
#define RXSHV_BADN   0x08  /* invalid name */
#define RXSHV_MEMFL  0x10  /* out of memory */
#define RXSHV_BADF   0x80  /* invalid code, or request not allowed */
#define RXSHV_NOAVL  144   /* interface not available */

/* Returns the OR of all shvret flags, or RXSHV_NOAVL. */
NREXX_API uint32_t RexxVariablePool(PSHVBLOCK request);

/* ------------------------------------------------------------------------
   Halt and trace requests
   ------------------------------------------------------------------------ */

/* Process id 0 and thread id 0 address the calling thread.
   Result: 0 recorded, 1 no running program there, 2 lock failure. */
NREXX_API uint32_t RexxSetHalt(int32_t pid, int32_t tid);
NREXX_API uint32_t RexxSetTrace(int32_t pid, int32_t tid);
NREXX_API uint32_t RexxResetTrace(int32_t pid, int32_t tid);

/* ------------------------------------------------------------------------
   16-bit entry points (libnrexx)

   A 16-bit host first registers its tiled address space: far pointer
   selector:offset names base + (selector >> 3) * 65536 + offset. The gates
   convert far pointers to flat ones and call RexxStart, RexxVariablePool,
   RexxSetHalt, RexxSetTrace and RexxResetTrace; each answers the low 16
   bits of that call's result.
   ------------------------------------------------------------------------ */

/* A far pointer: selector in the high 16 bits, offset in the low 16 bits. */
typedef uint32_t RXFARPTR;
#define RXFARSELECTOR(p)      ((uint16_t)((p) >> 16))
#define RXFAROFFSET(p)        ((uint16_t)(p))
#define MAKERXFARPTR(sel, off) (((uint32_t)(uint16_t)(sel) << 16) | (uint16_t)(off))

#pragma pack(push, 1)

typedef struct {
    uint32_t strlength;
    RXFARPTR strptr;
} RXSTRING16;

typedef struct {
    RXFARPTR   shvnext;
    RXSTRING16 shvname;
    RXSTRING16 shvvalue;
    uint32_t   shvnamelen;
    uint32_t   shvvaluelen;
    uint8_t    shvcode;
    uint8_t    shvret;
} SHVBLOCK16;

/* Exit list entry, 6 bytes; the list ends with code RXENDLST. */
typedef struct {
    RXFARPTR sysexit_name;
    int16_t  sysexit_code;
} RXSYSEXIT16;

#pragma pack(pop)

/* Register the tiled space: base of up to 8192 * 65536 bytes. 0 on
   success, 1 for a null base or a size of 0 or above that limit. Every
   non-null far pointer a gate receives must name bytes inside the space
   (a text up to and including its NUL, a buffer for its whole length);
   selectors 1 to 3 (the null selector) name nothing. A gate refuses a
   call whose pointer does not: REXXTEV answers 0xFFFD (-3) without
   running anything, RXVAR flags the block RXSHV_BADF, or adds RXSHV_BADF
   to its result and stops when the chain itself leaves the space. */
NREXX_API int32_t RexxRegisterTiledSpace(void *base, size_t size);

/* Memory the gates hand to a 16-bit caller (a result string, a newly
   built in-store image, a value fetched into a null pointer) must lie in
   the tiled space. The host registers the function that allocates it:
   it answers the flat address of size bytes inside the space, or null;
   the host frees that memory with its own service. Without an allocator,
   or when it fails, such a value is not delivered: REXXTEV's result is
   {0, 0} (instore[1] stays {0, 0}), and the RXVAR block gets
   RXSHV_MEMFL. A null allocate removes it. Always 0. */
typedef void *RexxTiledAllocator(size_t size);
NREXX_API int32_t RexxRegisterTiledAllocator(RexxTiledAllocator *allocate);

NREXX_API uint16_t REXXTEV(int16_t argc, RXFARPTR argv, RXFARPTR name,
                           RXFARPTR instore, RXFARPTR envname,
                           int16_t calltype, RXFARPTR exits, RXFARPTR retc,
                           RXFARPTR result);
NREXX_API uint16_t RXVAR(RXFARPTR request);
/* The ids are those of RexxSetHalt, widened: a process or thread whose id
   is above 65535 is reached only as (0, 0), from its own thread. */
NREXX_API uint16_t RXHALTSET(uint16_t pid, uint16_t tid);
NREXX_API uint16_t RXTRACESET(uint16_t pid, uint16_t tid);
NREXX_API uint16_t RXTRACERESET(uint16_t pid, uint16_t tid);
/* Release the calling thread's newest context when its run was left
   without finishing (a handler of that program jumped back into the host):
   its streams are closed and its storage freed. A run still in progress
   beneath the caller is left alone. Always 0. */
NREXX_API uint16_t RXBREAKCLEANUP(void);

/* ------------------------------------------------------------------------
   System exits
   ------------------------------------------------------------------------ */

/* Exit codes (RXSYSEXIT.sysexit_code, RexxCallExit). */
#define RXENDLST     0
#define RXFNC        2   /* external functions */
#define RXCMD        3   /* commands */
#define RXMSQ        4   /* external data queue */
#define RXSIO        5   /* standard input and output */
#define RXHLT        7   /* halt */
#define RXTRC        8   /* trace */
#define RXINI        9   /* initialisation */
#define RXTER       10   /* termination */
#define RXNOOFEXITS 11   /* one more than the highest exit code */

/* Subfunction codes. */
#define RXFNCCAL     1
#define RXCMDHST     1
#define RXMSQPLL     1
#define RXMSQPSH     2
#define RXMSQSIZ     3
#define RXMSQNAM    20
#define RXSIOSAY     1
#define RXSIOTRC     2
#define RXSIOTRD     3
#define RXSIODTR     4
#define RXHLTCLR     1
#define RXHLTTST     2
#define RXTRCTST     1
#define RXINIEXE     1
#define RXTEREXE     1

/* Answers of an exit handler (and of RexxCallExit). */
#define RXEXIT_HANDLED       0
#define RXEXIT_NOT_HANDLED   1
#define RXEXIT_RAISE_ERROR (-1)

/* Exit parameter blocks. They are packed: fields follow each other with no
   padding, flag bytes hold single bits with bit 0 first. Read and write the
   fields by name; an RXSTRING field may be unaligned, so copy it to a local
   RXSTRING before passing its address on. */
#pragma pack(push, 1)

typedef uint8_t *PEXIT;

typedef struct {
    struct {
        unsigned int rxfferr : 1;   /* out: invalid call */
        unsigned int rxffnfnd : 1;   /* out: function not found */
        unsigned int rxffsub : 1;   /* in: called as a subroutine */
    } rxfnc_flags;
    const char *rxfnc_name;     /* function name as called */
    uint16_t    rxfnc_namel;
    const char *rxfnc_que;      /* active queue name */
    uint16_t    rxfnc_quel;
    uint16_t    rxfnc_argc;
    PRXSTRING   rxfnc_argv;     /* null when there are no arguments */
    RXSTRING    rxfnc_retc;     /* out: the result */
} RXFNCCAL_PARM;

typedef struct {
    struct {
        unsigned int rxfcfail : 1;   /* out: raise FAILURE */
        unsigned int rxfcerr : 1;   /* out: raise ERROR */
    } rxcmd_flags;
    const char *rxcmd_address;  /* environment name */
    uint16_t    rxcmd_addressl;
    const char *rxcmd_dll;      /* module name, null when none */
    uint16_t    rxcmd_dll_len;
    RXSTRING    rxcmd_command;
    RXSTRING    rxcmd_retc;     /* out: the return code string */
} RXCMDHST_PARM;

typedef struct {
    RXSTRING rxmsq_retc;        /* out: the line pulled */
} RXMSQPLL_PARM;

typedef struct {
    struct {
        unsigned int rxfmlifo : 1;   /* 1 PUSH (LIFO), 0 QUEUE (FIFO) */
    } rxmsq_flags;
    RXSTRING rxmsq_value;
} RXMSQPSH_PARM;

typedef struct {
    uint32_t rxmsq_size;        /* out: number of lines */
} RXMSQSIZ_PARM;

typedef struct {
    RXSTRING rxmsq_name;        /* in: active queue name; out: new name */
} RXMSQNAM_PARM;

typedef struct {
    RXSTRING rxsio_string;      /* SAY text or trace line */
} RXSIOSAY_PARM, RXSIOTRC_PARM;

typedef struct {
    RXSTRING rxsiotrd_retc;     /* out: the line read */
} RXSIOTRD_PARM;

typedef struct {
    RXSTRING rxsiodtr_retc;     /* out: the debug input line */
} RXSIODTR_PARM;

typedef struct {
    struct {
        unsigned int rxfhhalt : 1;   /* out: halt the program */
    } rxhlt_flags;
} RXHLTTST_PARM;

typedef struct {
    struct {
        unsigned int rxftrace : 1;   /* out: trace on */
    } rxtrc_flags;
} RXTRCTST_PARM;

#pragma pack(pop)

/* ------------------------------------------------------------------------
   Handler prototypes
   ------------------------------------------------------------------------ */

/* Subcommand handler: runs command, sets *flags (RXSUBCOM_ERROR,
   RXSUBCOM_FAILURE) and may fill, replace (with malloc memory) or null
   retstr, which arrives as a buffer of RXAUTOBUFLEN bytes. The returned
   value is the command's return code (its low 16 bits are used). */
typedef uint32_t RexxSubcomHandler(PRXSTRING command, uint16_t *flags,
                                   PRXSTRING retstr);

/* External function: 0 for a valid call, non-zero for an incorrect call.
   retstr as for subcommand handlers; a null strptr returns no value. */
typedef uint32_t RexxFunctionHandler(const char *name, uint32_t argc,
                                     PRXSTRING argv, const char *queuename,
                                     PRXSTRING retstr);

/* Exit handler: RXEXIT_HANDLED, RXEXIT_NOT_HANDLED or RXEXIT_RAISE_ERROR. */
typedef int32_t RexxExitHandler(int32_t exitcode, int32_t subfunction,
                                PEXIT parmblock);

/* ------------------------------------------------------------------------
   Registration (libnrexxapi)

   Names of environments, functions, exits, macros and queues are compared
   without regard to the case of the letters a-z. Module and entry-point
   names are used as given. A module is loaded on the first call of one of
   its handlers: as lib<module>.so, then <module>.so, along the library
   search path and then in the directory of libnrexxapi, then <module>
   itself (a module name containing "/" is only tried as given); it stays
   loaded.
   The environment variable NREXX_MODULE_ALIAS ("name=module,...", names
   matched without regard to case) puts another module in place of a name.
   A handler's user data is read back with the matching query call.
   Handlers are called with no lock of the module held, so they may
   register, query and call REXX freely.
   ------------------------------------------------------------------------ */

/* Result codes of the subcommand calls. */
#define RXSUBCOM_OK          0
#define RXSUBCOM_DUP        10   /* already registered (same name, same module) */
#define RXSUBCOM_NOTREG     30   /* no handler of that name */
#define RXSUBCOM_LOADERR    50   /* module or entry point cannot be loaded */
#define RXSUBCOM_BADENTRY 1001   /* null or empty name or entry */
#define RXSUBCOM_NOEMEM   1002   /* out of memory */

/* Flags set by a subcommand handler. */
#define RXSUBCOM_ERROR   0x0001
#define RXSUBCOM_FAILURE 0x0002

/* Drop authority of RexxRegisterSubcomDll and RexxRegisterExitDll; all
   registrations belong to one process, so both values act alike. */
#define RXSUBCOM_DROPPABLE 0
#define RXSUBCOM_NONDROP   1

/* Query flag. */
#define RXSUBCOM_ISREG   1

/* Register an environment handled by a function of this program. The same
   name may be registered once in executable form and once per module. */
NREXX_API uint32_t RexxRegisterSubcomExe(const char *envname,
                                         RexxSubcomHandler *handler,
                                         void *userdata);
NREXX_API uint32_t RexxRegisterSubcomDll(const char *envname,
                                         const char *module,
                                         const char *entry, void *userdata,
                                         uint32_t dropauth);
/* module null: the registration a null-module call would use (the
   executable form first, else the oldest library form). */
NREXX_API uint32_t RexxDeregisterSubcom(const char *envname,
                                        const char *module);
/* *flag receives RXSUBCOM_ISREG or 0, *userdata (if not null) the user
   data. Result RXSUBCOM_OK or RXSUBCOM_NOTREG. */
NREXX_API uint32_t RexxQuerySubcom(const char *envname, const char *module,
                                   uint16_t *flag, void **userdata);
/* Send a command to the handler of envname (in module, if not null).
   *retc receives the low 16 bits of the handler's value. Result 0 when the
   handler ran, RXSUBCOM_NOTREG, RXSUBCOM_LOADERR or RXSUBCOM_BADENTRY. */
NREXX_API uint32_t RexxCallSubcom(const char *envname, const char *module,
                                  PRXSTRING command, uint16_t *flags,
                                  uint16_t *retc, PRXSTRING result);

/* Result codes of the function calls. */
#define RXFUNC_OK          0
#define RXFUNC_DEFINED    10   /* already registered */
#define RXFUNC_NOMEM      20   /* out of memory */
#define RXFUNC_NOTREG     30   /* not registered */
#define RXFUNC_MODNOTFND  40   /* module cannot be loaded */
#define RXFUNC_ENTNOTFND  50   /* entry point not found in the module */
#define RXFUNC_BADTYPE    70   /* null or empty name, module or entry */

NREXX_API uint32_t RexxRegisterFunctionExe(const char *name,
                                           RexxFunctionHandler *handler);
NREXX_API uint32_t RexxRegisterFunctionDll(const char *name,
                                           const char *module,
                                           const char *entry);
NREXX_API uint32_t RexxDeregisterFunction(const char *name);
/* RXFUNC_OK when registered, else RXFUNC_NOTREG. */
NREXX_API uint32_t RexxQueryFunction(const char *name);
/* Call a registered function. *retc receives the low 16 bits of the
   function's value (non-zero: incorrect call). Result RXFUNC_OK when the
   function was called, else RXFUNC_NOTREG, RXFUNC_MODNOTFND,
   RXFUNC_ENTNOTFND or RXFUNC_BADTYPE. */
NREXX_API uint32_t RexxCallFunction(const char *name, uint32_t argc,
                                    PRXSTRING argv, uint16_t *retc,
                                    PRXSTRING result, const char *queuename);

/* Result codes of the exit-registration calls. */
#define RXEXIT_OK          0
#define RXEXIT_DUP        10
#define RXEXIT_NOTREG     30
#define RXEXIT_LOADERR    50
#define RXEXIT_BADENTRY 1001
#define RXEXIT_NOEMEM   1002
#define RXEXIT_ISREG       1   /* query flag */

NREXX_API uint32_t RexxRegisterExitExe(const char *name,
                                       RexxExitHandler *handler,
                                       void *userdata);
NREXX_API uint32_t RexxRegisterExitDll(const char *name, const char *module,
                                       const char *entry, void *userdata,
                                       uint32_t dropauth);
NREXX_API uint32_t RexxDeregisterExit(const char *name, const char *module);
NREXX_API uint32_t RexxQueryExit(const char *name, const char *module,
                                 uint16_t *flag, void **userdata);
/* Call the exit handler registered as name (in module, if not null) with
   the exit code, subfunction and parameter block. Result: the handler's
   answer; RXEXIT_RAISE_ERROR when no such handler is registered or it
   cannot be loaded. */
NREXX_API int32_t RexxCallExit(const char *name, const char *module,
                               int32_t exitcode, int32_t subfunction,
                               PEXIT parmblock);

/* ------------------------------------------------------------------------
   Macro space: translated REXX functions held in the process
   ------------------------------------------------------------------------ */

/* Search positions: before or after registered functions and files. */
#define RXMACRO_SEARCH_BEFORE 1
#define RXMACRO_SEARCH_AFTER  2

/* Result codes. */
#define RXMACRO_OK                  0
#define RXMACRO_NO_STORAGE          1   /* out of memory */
#define RXMACRO_NOT_FOUND           2   /* no such function, empty space, bad name */
#define RXMACRO_EXTENSION_REQUIRED  3   /* reserved */
#define RXMACRO_ALREADY_EXISTS      4   /* load: a function is already held */
#define RXMACRO_FILE_ERROR          5   /* file cannot be read or written */
#define RXMACRO_SIGNATURE_ERROR     6   /* not a valid macro-space file */
#define RXMACRO_SOURCE_NOT_FOUND    7   /* source file cannot be read */
#define RXMACRO_INVALID_POSITION    8   /* position not BEFORE or AFTER */
#define RXMACRO_NOT_INIT            9   /* the translator is not available */
#define RXMACRO_TRANSLATION_ERROR  10   /* the source does not translate */

/* Translate the program in sourcefile (through RexxStart, which must be
   loaded in the process) and add it under name, replacing a function of
   that name. */
NREXX_API uint32_t RexxAddMacro(const char *name, const char *sourcefile,
                                uint32_t position);
/* Add a translated program image (copied) under name, replacing a function
   of that name. */
NREXX_API uint32_t RexxAddMacroImage(const char *name, const RXSTRING *image,
                                     uint32_t position);
NREXX_API uint32_t RexxDropMacro(const char *name);
NREXX_API uint32_t RexxClearMacroSpace(void);
/* *position receives RXMACRO_SEARCH_BEFORE or RXMACRO_SEARCH_AFTER. */
NREXX_API uint32_t RexxQueryMacro(const char *name, uint16_t *position);
NREXX_API uint32_t RexxReorderMacro(const char *name, uint32_t position);
/* Save (count 0: all functions; else the count names listed) to a file. */
NREXX_API uint32_t RexxSaveMacroSpace(uint32_t count, const char **names,
                                      const char *file);
/* Load (count 0: all functions of the file; else the count names listed).
   Nothing is loaded when the file is invalid, a listed name is not in it
   (RXMACRO_NOT_FOUND) or a function to load is already held. */
NREXX_API uint32_t RexxLoadMacroSpace(uint32_t count, const char **names,
                                      const char *file);
/* image receives the function's program image. The memory belongs to the
   macro space and stays valid for the life of the process, even after the
   function is dropped or replaced; the caller must not free it. */
NREXX_API uint32_t RexxExecuteMacroFunction(const char *name,
                                            PRXSTRING image);

/* ------------------------------------------------------------------------
   Named data queues. A null queue name stands for SESSION, which always
   exists. Queue names are 1 to 250 characters among A-Z a-z 0-9 . ! ? _
   and are held in upper case.
   ------------------------------------------------------------------------ */

#define RXQUEUE_FIFO   0
#define RXQUEUE_LIFO   1
#define RXQUEUE_NOWAIT 0
#define RXQUEUE_WAIT   1

/* Result codes. */
#define RXQUEUE_OK           0
#define RXQUEUE_STORAGE      1   /* name buffer too small */
#define RXQUEUE_SIZE         2   /* line longer than the queue accepts */
#define RXQUEUE_NOEMEM       4   /* out of memory */
#define RXQUEUE_BADQNAME     5   /* invalid queue name */
#define RXQUEUE_PRIORITY     6   /* add flag not FIFO or LIFO */
#define RXQUEUE_BADWAITFLAG  7   /* wait flag not NOWAIT or WAIT */
#define RXQUEUE_EMPTY        8   /* no line to pull */
#define RXQUEUE_NOTREG       9   /* no such queue */
#define RXQUEUE_ACCESS      10   /* SESSION cannot be deleted */

/* Time a line was queued (local time). */
typedef struct {
    uint16_t hours, minutes, seconds, hundredths;
    uint16_t day, month, year, weekday;   /* weekday 0 = Sunday */
    uint32_t microseconds;
    uint16_t yearday;                     /* 1 = 1 January */
    uint16_t valid;                       /* 1 when filled */
} REXXDATETIME;

/* Create a queue; its name (NUL-terminated) goes to buffer of buflen
   bytes. With requested null, or naming a queue that exists (then
   *dupflag = 1), a unique name is made. */
NREXX_API uint32_t RexxCreateQueue(char *buffer, uint32_t buflen,
                                   const char *requested, uint32_t *dupflag);
/* Delete a queue and its lines; threads waiting on it get RXQUEUE_NOTREG. */
NREXX_API uint32_t RexxDeleteQueue(const char *name);
/* Add a line at the head (RXQUEUE_LIFO) or the tail (RXQUEUE_FIFO). */
NREXX_API uint32_t RexxAddQueue(const char *name, PRXSTRING line,
                                uint32_t flag);
/* Take the line at the head. line may offer a buffer: a line that fits is
   copied there (with a NUL when there is room), otherwise it arrives in
   new memory. With RXQUEUE_WAIT the call blocks until a line arrives; with
   RXQUEUE_NOWAIT an empty queue gives RXQUEUE_EMPTY. timestamp may be null. */
NREXX_API uint32_t RexxPullQueue(const char *name, PRXSTRING line,
                                 REXXDATETIME *timestamp, uint32_t wait);
NREXX_API uint32_t RexxQueryQueue(const char *name, uint32_t *count);

#ifdef __cplusplus
}
#endif

#endif /* NREXX_H */
