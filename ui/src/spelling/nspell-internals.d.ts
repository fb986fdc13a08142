// The flag decoder of the script checker, which the compound index uses as the checker does.
declare module 'nspell/lib/util/rule-codes.js' {
  export default function ruleCodes(flags: Record<string, unknown>, value: string): string[];
}
