// The security tab: the application-lock card comes first.
import { AppLockCard } from "./AppLockCard";

export function SecurityTab() {
  return (
    <div className="flex flex-col gap-6">
      <AppLockCard />
    </div>
  );
}
