--------------------------------------------------------------------------------
-- zri_cfg_math_pkg: what follows from zri_cfg_pkg: the widest trigger and
-- data ports over all units (the core's common port types), each unit's
-- sample width, and the layout of a unit's configuration vector.
--
-- Configuration vector of a capture unit (LSB first), loaded 16 bits at a
-- time through c_REG_CFG_WORD; its length is that of the configuration
-- package (c_NR_OF_BYTES_FOR_CU_CONFIG bytes), and bits this core does not
-- read are ignored:
--   group select    clog2(groups) bits (none with one group)
--   qualification   1 bit, with c_WITH_VALID_EVENT: store only matching samples
--   first trigger unit, T being the unit's trigger width:
--     mask, value, rise, fall, low, high: T bits each
--     match mode      2 bits: 0 off, 1 pattern, 2 compare, 3 pattern and compare
--     event mode      2 bits: bit 0 the user event input also triggers,
--                             bit 1 the condition is inverted
--     compare         8 bits, with c_WITH_COMPARE: bits 2..0 the operator
--                     (0 =, 1 /=, 2 <, 3 <=, 4 >, 5 >=, 6 in [low, high],
--                     7 outside [low, high]), compared against low
--     counter         c_EVENT_COUNTER_WIDTH bits, with c_WITH_EVENT_COUNTER
--     counter enable  1 bit, with c_WITH_EVENT_COUNTER: trigger on the
--                     counter-th occurrence
--   further trigger units and cross-unit routing (not read by this core).
--------------------------------------------------------------------------------
library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;

library work;
use work.zri_pkg.all;
use work.zri_cfg_pkg.all;

package zri_cfg_math_pkg is

   function slot(values : t_cu_integers; unit : natural) return integer;
   -- The largest slot value over all sixteen slots, at least 1.
   function widest(values : t_cu_integers) return natural;

   constant c_MAX_TRIGGER_WIDTH : natural := widest(c_TRIGGER_PORT_WIDTH);
   constant c_MAX_DATA_WIDTH    : natural := widest(c_DATA_PORT_WIDTH);
   constant c_MAX_DATA_SETS     : natural := widest(c_NR_OF_DATA_SETS);

   subtype t_trig_word is std_logic_vector(c_MAX_TRIGGER_WIDTH - 1 downto 0);
   subtype t_data_word is std_logic_vector(c_MAX_DATA_WIDTH - 1 downto 0);
   type t_trig_groups is array (0 to c_MAX_DATA_SETS - 1) of t_trig_word;
   type t_data_groups is array (0 to c_MAX_DATA_SETS - 1) of t_data_word;
   type t_cu_trig is array (0 to c_MAX_CU - 1) of t_trig_groups;
   type t_cu_data is array (0 to c_MAX_CU - 1) of t_data_groups;

   -- A unit's groups, widened with zeros to the core's common types.
   function to_trig_groups(groups : t_slv_array) return t_trig_groups;
   function to_data_groups(groups : t_slv_array) return t_data_groups;

   -- Upstream lanes as the core drives them (at least one).
   constant c_LANES             : natural := maximum(1, c_LINK_WIDTH);
   constant c_LINK_BITS         : natural := c_LANES * c_GT_DATA_WIDTH;
   constant c_LINK_WORDS        : natural := c_LINK_BITS / 32;
   constant c_RX_WORDS          : natural := maximum(1, c_GT_RX_DATA_WIDTH / 32);
   -- TX swing control bits per lane.
   constant c_TXDIFFCTRL_BITS   : natural := 5;

   -- Per unit
   function trigger_width(unit : natural) return natural;
   function data_width(unit : natural) return natural;
   function sample_width(unit : natural) return natural;
   function group_select_bits(unit : natural) return natural;
   -- Bits of the configuration vector this core reads, and its loaded length.
   function cfg_bits_read(unit : natural) return natural;
   function cfg_bits(unit : natural) return natural;
   function memory_depth_bits(unit : natural) return natural;

end package zri_cfg_math_pkg;

package body zri_cfg_math_pkg is

   function slot(values : t_cu_integers; unit : natural) return integer is
   begin
      return values(unit);
   end function;

   function widest(values : t_cu_integers) return natural is
      variable result : natural := 1;
   begin
      for i in values'range loop
         if values(i) > result then
            result := values(i);
         end if;
      end loop;
      return result;
   end function;

   function to_trig_groups(groups : t_slv_array) return t_trig_groups is
      variable result : t_trig_groups := (others => (others => '0'));
   begin
      for g in groups'range loop
         if g - groups'low < c_MAX_DATA_SETS then
            result(g - groups'low)(groups(g)'length - 1 downto 0) := groups(g);
         end if;
      end loop;
      return result;
   end function;

   function to_data_groups(groups : t_slv_array) return t_data_groups is
      variable result : t_data_groups := (others => (others => '0'));
   begin
      for g in groups'range loop
         if g - groups'low < c_MAX_DATA_SETS then
            result(g - groups'low)(groups(g)'length - 1 downto 0) := groups(g);
         end if;
      end loop;
      return result;
   end function;

   function trigger_width(unit : natural) return natural is
   begin
      return maximum(1, c_TRIGGER_PORT_WIDTH(unit));
   end function;

   function data_width(unit : natural) return natural is
   begin
      if c_WITH_DATA_PORT(unit) = 0 then
         return 0;
      end if;
      return positive_part(c_DATA_PORT_WIDTH(unit));
   end function;

   function sample_width(unit : natural) return natural is
   begin
      return trigger_width(unit) + data_width(unit);
   end function;

   function group_select_bits(unit : natural) return natural is
   begin
      return clog2(c_NR_OF_DATA_SETS(unit));
   end function;

   function cfg_bits_read(unit : natural) return natural is
      variable bits : natural := group_select_bits(unit) + 6 * trigger_width(unit) + 4;
   begin
      if c_WITH_VALID_EVENT(unit) /= 0 then
         bits := bits + 1;
      end if;
      if c_WITH_COMPARE(unit) /= 0 then
         bits := bits + 8;
      end if;
      if c_WITH_EVENT_COUNTER(unit) /= 0 then
         bits := bits + c_EVENT_COUNTER_WIDTH(unit) + 1;
      end if;
      return bits;
   end function;

   function cfg_bits(unit : natural) return natural is
      constant loaded : natural := 8 * c_NR_OF_BYTES_FOR_CU_CONFIG(unit);
   begin
      -- Whole 16-bit words, long enough for what is read.
      return 16 * ((maximum(loaded, cfg_bits_read(unit)) + 15) / 16);
   end function;

   function memory_depth_bits(unit : natural) return natural is
   begin
      return maximum(1, c_WIDTH_OF_MEMORY_ADDRESS_BUS(unit));
   end function;

end package body zri_cfg_math_pkg;
