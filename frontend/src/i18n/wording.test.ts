// Words of the catalogue and the help that must not say the opposite of what is so: the application lock's state has
// one pair of words ("etkin" / "kullanılmıyor", set up with "kurmak"), and "açmak" stays for unlocking; no suffix is
// fixed after a placeholder, whose text the catalogue does not know; and a suffix after the product's name follows
// its last vowel, as Turkish writes it.
import { describe, expect, it } from "vitest";
import { HELP_TOPICS } from "../pages/help/topics";
import { tr } from "./tr";

function flatten(tree: unknown, prefix: string, out: Array<[string, string]>): Array<[string, string]> {
  if (typeof tree === "string") out.push([prefix, tree]);
  else if (tree !== null && typeof tree === "object") {
    for (const [key, value] of Object.entries(tree)) flatten(value, prefix === "" ? key : `${prefix}.${key}`, out);
  }
  return out;
}

// The help's texts by topic and section heading.
const helpTexts = HELP_TOPICS.flatMap((topic) =>
  topic.sections.flatMap((section) => {
    const body = "text" in section ? section.text : "steps" in section ? section.steps : section.points;
    return [section.heading, ...body].map((text): [string, string] => [`help.${topic.id}.${section.heading}`, text]);
  }),
);
const texts = [...flatten(tr, "", []), ...helpTexts];

// Words that read as "unlocked" or "locked" for "in use" or "not in use", or as "unlocking" for "setting up".
const LOCK_STATE_AS_OPEN = [
  /\bkilit (açık|kapalı)/iu,
  /\bkilidi (zaten )?açık/iu,
  /\bkilidi aç(arken|tığınızda|mak)\b/iu,
  /\bkilidini aç(arsınız|mak)\b/iu,
  /\bkilidi aç ve\b/iu,
];

// Where a text speaks of opening a lock, it is unlocking: the lock screen, the recovery code's use, and a period lock
// taken away in the history.
const UNLOCKING = new Set([
  "history.actions.unlocked",
  "security.unlock",
  "security.resetAndUnlock",
  "security.noBackdoor",
  "security.codeNoticeText",
  "security.forgetWarning",
  "help.kilit.Parolanızı unutursanız",
]);

describe("the application lock's words", () => {
  it("never call the lock open or closed, nor setting it up opening it", () => {
    const wrong = texts.filter(([, text]) => LOCK_STATE_AS_OPEN.some((pattern) => pattern.test(text)));
    expect(wrong).toEqual([]);
  });

  it("speak of opening the lock only where it is unlocked", () => {
    const opening = texts.filter(([, text]) => /\bkilid(i|ini)\b[^.;]*?\baç/iu.test(text)).map(([key]) => key);
    expect(opening.filter((key) => !UNLOCKING.has(key))).toEqual([]);
  });
});

describe("suffixes", () => {
  it("never follow a placeholder", () => {
    const wrong = texts.filter(([, text]) => /\}\}['’]?\p{L}/u.test(text));
    expect(wrong).toEqual([]);
  });

  it("after the product's name take its last vowel, a back one, and no hardened consonant", () => {
    const suffixes = texts.flatMap(([key, text]) => [...text.matchAll(/Orvanta['’](\p{L}+)/gu)].map((match) => [key, match[1]]));
    const wrong = suffixes.filter(([, suffix]) => /[eiöü]/u.test(suffix) || /^[tç]/u.test(suffix));
    expect(wrong).toEqual([]);
  });
});
