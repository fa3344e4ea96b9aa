import { useEffect, useRef } from "react";

/** True from the moment the component is shown until it goes away. */
export function useMounted() {
  const ref = useRef(false);
  useEffect(() => {
    ref.current = true;
    return () => {
      ref.current = false;
    };
  }, []);
  return ref;
}
